#pragma once
// The pictures, by resource path, and the help pages compiled in as Qt resources.

namespace res {

inline constexpr const char* kToolbarBitmap = ":/res/toolbar.bmp"; // six 16x15 buttons, 16 colours
inline constexpr const char* kIconImage = ":/res/icon128.png";     // 32x32, 16 colours
inline constexpr const char* kSplashBitmap = ":/res/splash.bmp";   // 520x317, 16 colours

// Registers the compiled-in pictures; a program linking this static library
// calls it once before it loads one of them.
void InitImages();
// Registers the help pages (HelpTopics.h) likewise.
void InitHelpPages();

} // namespace res
