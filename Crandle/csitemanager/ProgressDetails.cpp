#include "ProgressDetails.h"

#include "XTag.h"

bool CProgressDetails::readXml(std::string_view xml)
{
    CXTag tree;
    if (!tree.parse(xml))
        return true;
    if (!tree.getTagDouble("K", m_dKind))
        return true;

    // Members of other kinds keep what an earlier message left, so a reused object must be read by
    // m_dKind.
    if (m_dKind == 1) {
        tree.getTagText("D", m_sDone);
        tree.getTagText("T", m_sRemaining);
        tree.getTagText("L", m_sLevel);
    } else if (m_dKind == 2) {
        tree.getTagText("I", m_sThread);
        tree.getTagText("U", m_sUrl);
        tree.getTagText("S", m_sState);
    } else if (m_dKind == 3) {
        tree.getTagText("S", m_sMessage);
        tree.getTagInt("R", m_nStartMark);
        tree.getTagInt("I", m_nPercent);
    } else if (m_dKind == 4) {
        tree.getTagText("T", m_sStatusText);
    } else {
        return false;
    }
    return true;
}
