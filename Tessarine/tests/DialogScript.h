#pragma once

// What the dialog tests share: the modal script, the dialog look-ups and the message-box
// recorder of ModalDialogScript.h, and pictures of dialogs as the desktop session takes them.

#include "DesktopSession.h"
#include "ModalDialogScript.h"

namespace dialogtest {

// Keeps a picture of the dialog as the screen shows it. The step asks for a few rounds of
// the script first, so that the dialog is drawn on top before it is taken.
inline ModalScript::Step KeepPicture(const std::function<wxWindow*()>& dialogOf, const std::string& name)
{
    auto rounds = std::make_shared<int>(0);
    return [=] {
        wxWindow* dialog = dialogOf();
        if (!dialog)
            return false;
        if ((*rounds)++ < 10) {
            dialog->Raise();
            dialog->Refresh();
            dialog->Update();
            return false;
        }
        const std::string path = desktoptest::ArtifactFolder() + "/" + name;
        EXPECT_TRUE(desktoptest::SaveWindowShot(*dialog, path)) << path;
        return true;
    };
}

}  // namespace dialogtest
