// OrvoImageConverter: converts delivery media of cadastral surveys to the 2017 guideline
// editions and registers marker photographs. Takes no arguments.
#include <QApplication>

#include "gui/app/OrvoImageConverterApp.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    orvo::COrvoImageConverterApp app;
    app.InitInstance();
    return 0;
}
