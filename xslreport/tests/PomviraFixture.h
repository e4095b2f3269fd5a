#pragma once

// What the transformer's tests share: a private settings store and temporary folder, the
// runtime writing its log into that folder, and a style sheet written into a templates
// folder of its own (so that a file beside that folder is "outside").

#include "Pomvira.h"

#include "TestEnvironment.h"
#include "VarloRunTime.h"
#include "com/ComPtr.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace pomvira_test {

class PomviraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        using namespace platform::registry;
        std::unique_ptr<Key> key;
        ASSERT_EQ(Key::create(Root::LocalMachine, "software\\varlo tests\\pomvira\\runtime", Access::ReadWrite, key),
                  Status::Ok);
        ASSERT_EQ(key->writeString("RunTimeEnvironment", "server"), Status::Ok);
        ASSERT_EQ(key->writeString("RunTimeReportType", "warning"), Status::Ok);
        ASSERT_EQ(key->writeDword("RunTimeReportCategories", kGROUP_ALL), Status::Ok);
        ASSERT_EQ(key->writeString("RunTimeOutput", "logfile"), Status::Ok);
        ASSERT_EQ(key->writeString("RunTimeLogFile", LogPath()), Status::Ok);
        ASSERT_TRUE(StartRuntime("Software\\Varlo Tests\\Pomvira", "server", nullptr));
        std::filesystem::create_directories(Templates());
    }
    void TearDown() override { StopRuntime(); }

    std::string LogPath() const { return (env.root() / "runtime.log").string(); }
    std::string Log() const
    {
        std::error_code error;
        return std::filesystem::exists(LogPath(), error) ? testsupport::readFile(LogPath()) : std::string();
    }
    std::filesystem::path Templates() const { return env.root() / "Template"; }
    // Writes the sheet into the templates folder and answers its path.
    std::string Sheet(const std::string& name, const std::string& text) const
    {
        testsupport::writeFile(Templates() / name, text);
        return (Templates() / name).string();
    }
    std::string Out(const std::string& name) const { return (env.root() / name).string(); }

    testsupport::IsolatedEnvironment env;
};

// A style sheet around the given templates, with the XSLT namespace declared.
inline std::string XslSheet(const std::string& body, const std::string& output = "<xsl:output method=\"text\"/>",
                            const std::string& version = "1.0", const std::string& extra = "")
{
    return "<xsl:stylesheet version=\"" + version + "\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"" + extra +
           ">" + output + body + "</xsl:stylesheet>";
}

}  // namespace pomvira_test
