#pragma once

// A graph fixture with an HTTP peer of its own on loopback: addresses on the peer and the
// methods each path was asked with. The fetch layer's shared state is reset around it.

#include "GraphFixture.h"

#include "LoopbackPeers.h"
#include "VFile.h"

#include <string>
#include <vector>

class PeerGraphFixture : public GraphFixture {
protected:
    explicit PeerGraphFixture(const loopback::HttpPeer::Routes& routes) : m_peer(routes) { CVFile::shut_down(); }
    ~PeerGraphFixture() override { CVFile::shut_down(); }

    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_peer.port()) + path;
    }

    std::vector<std::string> methodsOf(const std::string& path) const
    {
        std::vector<std::string> methods;
        for (const auto& r : m_peer.requests())
            if (r.target == path)
                methods.push_back(r.method);
        return methods;
    }

    loopback::HttpPeer m_peer;
};
