#pragma once
// Writes persons as rows of our own CSV export, straight from the person's
// bytes: UTF-8, RFC 4180 quoting, every line break as CR LF.
#include "OutputBuffer.h"
#include "Person.h"

class CCsvWriter {
public:
    // Starts with the byte-order mark and the header.
    CCsvWriter();

    void Write(const CPerson& person);
    // The header and the rows written.
    COutputBuffer& Output() { return m_buffer; }

private:
    void Put(std::string_view ascii);
    void AddField(const CString* parts, std::size_t count, std::string_view separator);
    static char* PutText(const CString& text, char* at);

    COutputBuffer m_buffer;
};
