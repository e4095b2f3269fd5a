#pragma once

// The server-response check of a check event: one "GET /" HTTP/1.0 request to the server of
// a site address, through the product's proxy, over one process-wide internet session that
// is opened on first use (10 s to connect, 20 s of silence while sending or receiving).
// HTTPS connections check the certificate's chain of trust but not the name it was made out
// to. The proxy's user name and password go to the proxy only, never to the checked site.

#include <cstdint>
#include <stop_token>
#include <string>

// The address's host (with any ":port") and path (from the first '/' or '\' after the
// host). Forms: "scheme://" with a four-letter scheme, "http" (any case) and one more
// letter, or "ftp"; the same with ":\\" in place of "://". False for any other form.
bool SplitUrl(const std::string& url, std::string& host, std::string& path);
// Splits "host:port" at the last colon; port 0 (the service's own) without one.
void SplitHostPort(std::string& host, std::uint16_t& port);

// The authorities the check trusts (a PEM file); empty: the system's store. Takes effect
// when the session is next opened.
void SetCheckTrustedAuthorities(std::string pemFile);
// Opens the process-wide session with the proxy settings of the profile, if not open yet;
// safe to call from several threads at once. False when it cannot be opened.
bool OpenInternetSession();
// Drops the session; the next check opens a new one.
void CloseInternetSession();

// True when the server answers "/" with any 2xx or 3xx status, 401 or 403. A stop request
// ends the check within moments, as dead. Every step is traced.
bool CheckServerResponse(const std::string& url, std::stop_token stop = {});
