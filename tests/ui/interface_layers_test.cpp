// The interface reaches the store only through the composition root: no file
// under src/ui includes a header of app/infrastructure.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

// Scans the sources as text, so a forbidden include is reported even where it would compile.
TEST(InterfaceLayers, NoInterfaceFileIncludesAStoreHeader)
{
    const QString folder = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../src/ui");
    // Multiline mode lets ^ match at each line start. Group 1 is the path between the quotes or
    // brackets, for example app/infrastructure/loans/loan_store.h.
    const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])"),
                                     QRegularExpression::MultilineOption);
    int files = 0;
    QStringList offending;
    QDirIterator it(folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        auto matches = include.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext()) {
            const QString header = matches.next().captured(1);
            if (header.startsWith(QStringLiteral("app/infrastructure/"))) offending << path + QStringLiteral(": ") + header;
        }
    }
    // A wrong folder would yield no files and therefore no offenders; this lower bound keeps the
    // test from passing without having read anything.
    EXPECT_GT(files, 30);
    EXPECT_TRUE(offending.isEmpty()) << offending.join(QLatin1Char('\n')).toStdString();
}
