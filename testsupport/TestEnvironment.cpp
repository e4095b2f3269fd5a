/*
 * Gives tests private folders and environment variables that are put back afterwards.
 * IsolatedEnvironment combines the two: one TempDir holds a subfolder for each location, and a
 * ScopedEnv points the matching variable at it. Its variables are declared after the folder, so
 * they are restored before the folder is deleted.
 */
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir()
{
    // mkdtemp replaces the six X in place, so the pattern must be a writable string; it creates
    // the folder with access for the owner only.
    std::string pattern = (std::filesystem::temp_directory_path() / "varlo-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // With an error code remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : m_name(std::move(name))
{
    // A variable that was unset differs from one set to "", hence the separate flag. The old text
    // is copied because setenv may invalidate the pointer from getenv.
    if (const char* old = std::getenv(m_name.c_str())) {
        m_hadValue = true;
        m_oldValue = old;
    }
    setenv(m_name.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (m_hadValue)
        setenv(m_name.c_str(), m_oldValue.c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

IsolatedEnvironment::IsolatedEnvironment()
{
    const std::pair<const char*, const char*> layout[] = {
        {"VARLO_SETTINGS_DIR", "settings"}, {"XDG_CONFIG_HOME", "config"},
        {"XDG_STATE_HOME", "state"},        {"XDG_DATA_HOME", "data"},
        {"XDG_RUNTIME_DIR", "run"},         {"TMPDIR", "tmp"},
    };
    for (const auto& [name, leaf] : layout) {
        std::filesystem::path dir = m_dir.path() / leaf;
        std::filesystem::create_directories(dir);
        // The XDG rules require a runtime folder that only its owner can access, whatever the
        // umask left.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        // ScopedEnv can be neither copied nor moved, so the vector holds pointers.
        m_vars.push_back(std::make_unique<ScopedEnv>(name, dir.string()));
    }
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("cannot write " + file.string());
}

namespace {

class WholeProgramEnvironment : public ::testing::Environment {
public:
    // The environment changes when the test run begins, not at registration.
    void SetUp() override { m_environment = std::make_unique<IsolatedEnvironment>(); }
    void TearDown() override { m_environment.reset(); }

private:
    std::unique_ptr<IsolatedEnvironment> m_environment;
};

}  // namespace

::testing::Environment* isolateWholeProgram()
{
    // GoogleTest takes ownership of the object and deletes it.
    return ::testing::AddGlobalTestEnvironment(new WholeProgramEnvironment);
}

}  // namespace testsupport
