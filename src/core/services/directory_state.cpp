/*
 * Hands every caller the same DirectoryState, built on first use.
 */
#include "core/services/directory_state.h"

DirectoryState& DirectoryState::shared()
{
    static DirectoryState state;
    return state;
}
