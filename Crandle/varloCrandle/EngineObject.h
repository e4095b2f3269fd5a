#pragma once

// An engine object as the server holds it: the engine (CCrandle) exported on the bus at an
// object path of its own with every engine interface. Made by MakeEngineBusObject, the one
// place that includes the generated adaptors.

#include <memory>
#include <string>

class CCrandle;
class CEngineServer;

class IEngineObject {
public:
    virtual ~IEngineObject() = default;
    virtual CCrandle& engine() = 0;
    virtual const std::string& path() const = 0;
    // Drops the sinks that live on a bus connection that has gone.
    virtual void sinkConnectionLost(const std::string& uniqueName) = 0;
};

// Exports a new engine object at path; throws when the engine cannot be made.
std::unique_ptr<IEngineObject> MakeEngineBusObject(CEngineServer& server, const std::string& path);
