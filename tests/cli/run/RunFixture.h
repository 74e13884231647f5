// Fixture media in a temporary folder for the tests that run the program.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "FixtureMedia.h"
#include "ProgramRun.h"
#include "TempFolder.h"

namespace orvo::test {

class RunFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ::chmod(temp.path().c_str(), 0755);  // readable by the unprivileged user as well
        MakeFolders(tmp());
    }

    // Area 2: TF2H1001.PDF, TF2H1002.PDF; area 10 (code 0): TF0H1001.JPG. Rows in that order.
    static MediumContents Cadastral() {
        MediumContents layout;
        layout.areas = {{2, "", 2, "PDF"}, {10, "㈱北～地区", 1, "JPG"}};
        return layout;
    }

    std::string Medium(const std::string& name, const MediumContents& layout = Cadastral()) {
        std::string folder = temp / (name + "/");
        std::string error;
        EXPECT_TRUE(WriteMedium(layout, folder, &error)) << error;
        return folder;
    }

    std::string tmp() const { return temp / "tmp/"; }
    RunOptions Options() const {
        RunOptions o;
        o.tmpdir = tmp();
        return o;
    }

    // Options under which `medium` cannot be written: run as the user nobody when this is
    // root, else the folder's permission bits taken away (put back with RestoreMode).
    static RunOptions ReadOnlyMedium(const std::string& medium) {
        RunOptions options;  // TMPDIR /tmp: writable by the unprivileged user too
        if (::geteuid() == 0) {
            options.asNobody = true;
            options.mustNotWrite = medium;
        } else {
            ::chmod(medium.c_str(), 0555);
        }
        return options;
    }
    static void RestoreMode(const std::string& medium) { ::chmod(medium.c_str(), 0755); }

    static nlohmann::json Json(const RunResult& r) {
        nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << r.out << r.err;
        return j;
    }

    TempFolder temp;
};

}  // namespace orvo::test
