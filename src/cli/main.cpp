// orvo-convert: inspect, edit and convert delivery media from scripts and in batches.
#include <clocale>
#include <iostream>

#include "CommandLine.h"
#include "Commands.h"
#include "HeapSetup.h"
#include "TerminalPrompt.h"
#include "core/base/WorkerThreadStart.h"

int main(int argc, char** argv) {
    // System error texts in the user's language; numbers keep the C form.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    orvo::SetUpHeapForLargeMedia();
    orvo::SetWorkerThreadStart(&orvo::SetUpWorkerHeapForLargeMedia);
    orvo::CommandLine line;
    int status = orvo::ParseCommandLine(argc, argv, line, std::cout, std::cerr);
    if (status >= 0) return orvo::FinishOutput(status, std::cout, std::cerr);
    if (line.command == orvo::CommandLine::Command::Inspect)
        status = orvo::RunInspect(line.inspect, std::cout, std::cerr);
    else if (line.command == orvo::CommandLine::Command::Check)
        status = orvo::RunCheck(line.check, std::cout, std::cerr);
    else if (line.command == orvo::CommandLine::Command::Recover)
        status = orvo::RunRecover(line.recover, std::cout, std::cerr);
    else
        status = orvo::RunConvert(line.convert, orvo::OpenTerminal().get(), std::cout, std::cerr,
                                  /*processEndsAfter=*/true);
    return orvo::FinishOutput(status, std::cout, std::cerr);
}
