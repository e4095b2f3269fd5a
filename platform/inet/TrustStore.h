#pragma once

// The certificate authorities a session's TLS connections trust, read once for the session
// and shared by every connection opened through it.
//
// Left to itself, libcurl reads the whole authority file into a new store for each TLS
// connection: 50 ms of CPU or more with the system's bundle, and far more when several
// threads read at once (OpenSSL's decoders then wait on each other's locks). A page that
// links to sixty HTTPS hosts cost a crawl some 45 CPU seconds. The store is read on the
// first TLS connection and handed to each later one, which keeps a reference to it.
//
// It applies where libcurl speaks TLS through OpenSSL, whose contexts are what libcurl hands
// to the set-up hook; with another TLS library libcurl reads the authorities itself.

#include <curl/curl.h>

#include <mutex>
#include <string>

struct x509_store_st;

namespace platform::inet {

class TrustStore {
public:
    // caFile: a PEM file of trusted authorities; empty: libcurl's own default file and
    // folder (the system's store).
    explicit TrustStore(std::string caFile);
    ~TrustStore();
    TrustStore(const TrustStore&) = delete;
    TrustStore& operator=(const TrustStore&) = delete;

    // Whether libcurl speaks TLS through OpenSSL, so that the store can be handed to it.
    static bool Supported();

    // Sets up an easy handle so that its TLS connections use this store: libcurl reads no
    // authorities of its own. Returns false when an option was refused.
    bool attachTo(CURL* easy);

    // Why the authorities could not be read (libcurl's wording), empty when they were or
    // have not been asked for yet.
    std::string errorText() const;

private:
    // libcurl's hook for each new TLS context; data is the TrustStore.
    static CURLcode onSslContext(CURL* easy, void* sslContext, void* data);
    // The store, read on the first call; null when it could not be read.
    x509_store_st* store(CURL* easy);

    const std::string m_caFile;
    mutable std::mutex m_mutex;
    bool m_read = false;
    x509_store_st* m_store = nullptr;
    std::string m_error;
};

}  // namespace platform::inet
