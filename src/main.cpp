#include <QApplication>
#include <QLocale>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("SorenVald"));
    QApplication::setApplicationName(QStringLiteral("PharmacyAccounting"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("حسابداری داروخانه"));
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
