#pragma once
// The longest value the readers take in and the writers write out: far above
// any real one, so that a runaway line or field cannot eat a whole file.
#include <QtGlobal>

namespace valuelimits {

inline constexpr qsizetype kMaxValueBytes = 4 << 20;

} // namespace valuelimits
