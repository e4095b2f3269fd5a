#include "TrustStore.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <string_view>
#include <utility>

namespace platform::inet {

TrustStore::TrustStore(std::string caFile) : m_caFile(std::move(caFile)) {}

TrustStore::~TrustStore()
{
    X509_STORE_free(m_store);
}

bool TrustStore::Supported()
{
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info && info->ssl_version && std::string_view(info->ssl_version).starts_with("OpenSSL/");
}

bool TrustStore::attachTo(CURL* easy)
{
    // Without a file or folder of its own, libcurl reads no authorities into the contexts
    // it makes (for the server and for an HTTPS proxy); the hook then puts this store in
    // their place.
    return curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO, nullptr) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_PROXY_CAPATH, nullptr) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &TrustStore::onSslContext) == CURLE_OK &&
           curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this) == CURLE_OK;
}

std::string TrustStore::errorText() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

CURLcode TrustStore::onSslContext(CURL* easy, void* sslContext, void* data)
{
    x509_store_st* store = static_cast<TrustStore*>(data)->store(easy);
    if (!store)
        return CURLE_SSL_CACERT_BADFILE;
    // The context takes a reference of its own: the store outlives any one connection.
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), store);
    return CURLE_OK;
}

x509_store_st* TrustStore::store(CURL* easy)
{
    std::lock_guard lock(m_mutex);
    if (m_read)
        return m_store;
    m_read = true;
    // libcurl's defaults are those it would read itself: its built-in file, replaced by the
    // session's file when one is set, and its built-in folder, looked into as needed.
    char* defaultFile = nullptr;
    char* defaultPath = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CAINFO, &defaultFile);
    curl_easy_getinfo(easy, CURLINFO_CAPATH, &defaultPath);
    const std::string file = m_caFile.empty() ? std::string(defaultFile ? defaultFile : "") : m_caFile;
    const std::string path = defaultPath ? defaultPath : "";

    X509_STORE* store = X509_STORE_new();
    if (!store) {
        m_error = "out of memory while reading the trusted certificates";
        return nullptr;
    }
    if (!file.empty() && !X509_STORE_load_file(store, file.c_str()))
        m_error = "error setting certificate file: " + file;
    else if (!path.empty() && !X509_STORE_load_path(store, path.c_str()))
        m_error = "error setting certificate path: " + path;
    if (!m_error.empty()) {
        X509_STORE_free(store);
        return nullptr;
    }
    // As libcurl does: a chain may end at any trusted certificate, not only at a root.
    X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN);
    m_store = store;
    return m_store;
}

}  // namespace platform::inet
