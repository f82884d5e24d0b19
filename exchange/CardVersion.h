#pragma once
// A card of one vCard version written in another, with only what the version
// asked requires changed: VERSION; quoted-printable and CHARSET values as
// plain UTF-8, and 2.1's escaping as the later versions have it; bare 2.1
// type parameters as TYPE=; standard property and parameter names in upper
// case; inline photos, logos, sounds and keys as ENCODING=b (3.0) or data:
// URIs (4.0); a UUID as UID its URN in 4.0 (ConvertedUid); TYPE=pref as PREF=1 and back; TEL URIs
// as text for 3.0; and the properties one version lacks under the X- name or the Apple property the
// other has: KIND:org as X-ABShowAs:COMPANY, KIND:group and MEMBER as
// X-ADDRESSBOOKSERVER-KIND and -MEMBER, ANNIVERSARY, GENDER and the like as
// X-ANNIVERSARY, X-GENDER; LABEL, CLASS, AGENT and the like as X-LABEL, ...
// in 4.0. Everything else stays as it was, in its order.
#include "VCardWriter.h"

#include <QByteArray>

namespace cardversion {

// The card (2.1, 3.0 or 4.0) in the version asked.
QByteArray Converted(const QByteArray& card, vcard::Version to);

// A UID as the version asked writes it: a bare UUID as urn:uuid:UUID in 4.0,
// and back in 3.0; any other stays as it is.
QByteArray ConvertedUid(const QByteArray& uid, vcard::Version to);

} // namespace cardversion
