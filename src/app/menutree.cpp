/*
 * Fills MenuTree's name-to-action table: make builds an action the tree parents and owns, while
 * adopt only records an action built elsewhere.
 */
#include "app/menutree.h"

namespace kepaprs {

QAction *MenuTree::make(const QString &name, const QString &caption, bool checkable)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    action->setCheckable(checkable);
    m_actions.insert(name, action);
    return action;
}

QAction *MenuTree::adopt(QAction *action)
{
    // The key is the action's current object name; QHash::insert replaces an earlier entry with
    // the same name, so a later action hides the earlier one from action().
    m_actions.insert(action->objectName(), action);
    return action;
}

} // namespace kepaprs
