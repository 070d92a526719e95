#include "core/directory/directory_state.h"

#include "core/app_context.h"

DirectoryState& DirectoryState::shared()
{
    return AppContext::current().directory();
}
