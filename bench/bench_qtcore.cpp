// The floor of a command's start-up: a bare Qt Core program that reads a file
// whole with QFile and says how many bytes it read.
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_qtcore FILE\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s\n", qPrintable(file.errorString()));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    std::printf("%lld bytes\n", static_cast<long long>(bytes.size()));
    return 0;
}
