// quillbrook-cli: command-line companion (table info, listing, copy).
#include <QCoreApplication>
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return 2;
}
