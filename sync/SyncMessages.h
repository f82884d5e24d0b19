#pragma once

#include "DavReply.h"

#include <QString>
#include <QUrl>

// What went wrong with a request to the server at url, in the user's words.
QString DescribeFailure(const CDavReply& reply, const QUrl& url);
// The server answered, but what is at url is no CardDAV address book or server.
QString DescribeNotCardDav(const QUrl& url);
