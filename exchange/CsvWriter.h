#pragma once
// Writes persons as rows of our own CSV export, straight from the person's
// bytes: UTF-8, RFC 4180 quoting, every line break as CR LF.
#include "DocumentUtf8.h"
#include "Person.h"

class CCsvWriter {
public:
    // Starts with the byte-order mark and the header.
    CCsvWriter();

    void Write(const CPerson& person);
    // Room for about that many octets, so the output grows in one step.
    void Reserve(std::size_t octets) { m_buffer.Ensure(octets); }
    // The header and every row written; nothing is added after.
    QByteArray Take() { return m_buffer.Take(); }

private:
    void Put(std::string_view ascii);
    void AddField(const CString* parts, std::size_t count, std::string_view separator);
    static char* PutText(const CString& text, char* at);

    documentutf8::CBuffer m_buffer;
};
