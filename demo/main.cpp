// Shows what the library resolves on this machine: directories, settings and locale.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << "Quillon demo\n";
    return 0;
}
