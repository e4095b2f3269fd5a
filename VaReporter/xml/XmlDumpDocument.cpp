/*
 * Keeps an XML tree with one root, fills in the scan parameters without their passwords, and gives
 * the result as text or as a file. A derived class passes its root name up, checks status() and
 * then adds its elements.
 */
#include "XmlDumpDocument.h"

#include "StartupParms.h"
#include "VarloRunTime.h"
#include "XmlNames.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

std::string ParameterTextWithoutPasswords(const CStartupParms& parameters)
{
    // Works on a copy so that the caller keeps its passwords. A password field added to
    // CStartupParms must be cleared here too, or it would reach the document.
    CStartupParms copy(parameters);
    copy.m_sProxyPassword.clear();
    copy.m_sFtpPassword.clear();
    for (CRealm& realm : copy.m_realms)
        realm.m_sPassword.clear();
    std::string text;
    copy.WriteXmlText(text);
    return text;
}

CXmlDumpDocument::CXmlDumpDocument(std::string rootName, const CStartupParms& parameters)
{
    m_root = m_tree.insertElementAt(rootName, "", "", true);
    if (m_root.atEnd()) {
        m_status = E_FAIL;
        return;
    }
    CXTag parameterTree;
    // The parameter text is parsed back so that it joins the tree as elements rather than as one
    // escaped string.
    if (!parameterTree.parse(XmlSafeText(ParameterTextWithoutPasswords(parameters)))) {
        RuntimeError("The scan parameters could not be read back as XML; the %s document is not made",
                     rootName.c_str());
        m_status = E_FAIL;
        return;
    }
    if (m_tree.insertXTag(parameterTree, rootName, true).atEnd())
        m_status = E_FAIL;
}

CXTagIterator CXmlDumpDocument::addElement(std::string_view name, std::string_view text)
{
    return addElement(m_root, name, text);
}

CXTagIterator CXmlDumpDocument::addElement(CXTagIterator parent, std::string_view name, std::string_view text)
{
    return m_tree.insertElement(name, XmlSafeText(text), parent, true);
}

std::string CXmlDumpDocument::text()
{
    // Drops the header lines that an earlier save may have set.
    m_tree.setHeader("");
    std::string text;
    m_tree.toText(text, false);
    return text;
}

HRESULT CXmlDumpDocument::save(const std::string& path, const std::string& header)
{
    std::string lines = header;
    if (!lines.empty() && lines.back() != '\n')
        lines += '\n';
    m_tree.setHeader(lines);

    // A name of this process and call beside the target, so that the rename stays on one
    // file system; created by the writer itself, with the permissions any new file gets.
    static std::atomic<unsigned> calls {0};
    const std::string temporary = path + ".part" + std::to_string(::getpid()) + "-" + std::to_string(++calls);
    std::error_code renameError;
    // Cleared first so that a failure that sets no error code is not reported with an older one.
    errno = 0;
    if (!m_tree.SaveXTagsToFile(temporary)) {
        const int error = errno;
        RuntimeError("The XML file \"%s\" cannot be written: %s", path.c_str(),
                     error ? std::strerror(error) : "writing failed");
    } else if (std::filesystem::rename(temporary, path, renameError), renameError) {
        RuntimeError("The XML file \"%s\" cannot be written: %s", path.c_str(), renameError.message().c_str());
    } else {
        return S_OK;
    }
    std::error_code ignored;
    // The target has not been replaced at this point, so only the partial file goes; failing to
    // remove it does not change the result.
    std::filesystem::remove(temporary, ignored);
    return E_FAIL;
}
