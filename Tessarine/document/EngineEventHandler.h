#pragma once

// What the main frame does with the engine's events, as far as it needs no window: the scan
// status the events set, the engine-exit notice (the engine shut down or was lost: the
// document binds a new engine) and the end of a site-map load (the frame's state 2). The
// console form runs it as its frame; the desktop's frame can hand it the same messages.

#include <cstdint>

class CTSLDoc;
class IDocumentUi;

class CEngineEventHandler {
public:
    // What the frame waits for.
    enum GUIState : int { kStateNone = 0, kStateScanEnded = 1, kStateLoadingMap = 2 };

    explicit CEngineEventHandler(IDocumentUi& ui) : m_ui(ui) {}

    int GetGUIState() const { return m_nGUIState; }
    void SetGUIState(int state) { m_nGUIState = state; }

    // Acts on one engine message for the document; false for a message it leaves alone.
    bool Handle(CTSLDoc& doc, std::uint32_t message, std::uint32_t param1, std::uint32_t param2);
    // The engine ended: tells the user, waits a second and binds a new engine.
    void OnScannerExiting(CTSLDoc& doc);
    // The engine finished the operation the frame waits for.
    void OnOperationComplete(CTSLDoc& doc, bool success);

private:
    IDocumentUi& m_ui;
    int m_nGUIState = kStateNone;
};
