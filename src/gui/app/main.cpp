// OrvoImageConverter [FOLDER]: converts delivery media of cadastral surveys to the 2017
// guideline editions and registers marker photographs. FOLDER, when given, is opened instead
// of the folder used last.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include "gui/app/OrvoImageConverterApp.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    orvo::COrvoImageConverterApp::SetUserLocale();

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument("FOLDER", "the delivery media folder to open", "[FOLDER]");
    parser.process(application);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) parser.showHelp(2);

    orvo::COrvoImageConverterApp::Options options;
    if (!positional.isEmpty())
        options.startFolder =
            orvo::COrvoImageConverterApp::AbsoluteFolder(positional.front(), QDir::currentPath());
    orvo::COrvoImageConverterApp app(options);
    app.InitInstance();
    return 0;
}
