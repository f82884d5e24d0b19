#pragma once
// A PDF drawn into a file by the safe writer's rules: the bytes go into a new
// file in the target's folder, and only a document that was written whole,
// every write having succeeded and the document having its end, takes the
// target's place.
#include "SafeFile.h"

#include <QIODevice>
#include <QPdfWriter>

#include <memory>
#include <string>

class QPrinter;

class CSafePdfFile {
public:
    // With the printer's page layout, resolution, title and creator. Throws
    // CFileException when the target's folder takes no new file.
    CSafePdfFile(const std::string& path, const QPrinter& settings);
    ~CSafePdfFile();
    CSafePdfFile(const CSafePdfFile&) = delete;
    CSafePdfFile& operator=(const CSafePdfFile&) = delete;

    // The device to paint on, once.
    QPdfWriter& Writer() { return m_writer; }
    // After the painter has ended: puts the file in the target's place, or
    // throws CFileException naming why it cannot, the target left as it was.
    void Commit();

private:
    // Passes the PDF writer's bytes on to the safe writer, keeping the first failure.
    class CDevice : public QIODevice {
    public:
        explicit CDevice(const std::string& path);
        bool Flush();
        void Commit();

    protected:
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char* data, qint64 size) override;

    private:
        static constexpr std::size_t kBufferSize = 1 << 16;
        static constexpr std::size_t kTailSize = 16;

        CSafeFileWriter m_file;
        std::string m_buffer;
        std::string m_tail; // the last bytes written, for the document's end
        std::string m_failure;
    };

    CDevice m_device;
    QPdfWriter m_writer;
};
