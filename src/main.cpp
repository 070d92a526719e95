/*
 * Hands the command line to AppStartup::exec and returns its result as the process's exit code.
 */
#include "app/app_startup.h"
#include "korvalinde_qml_plugins.h"

int main(int argc, char* argv[])
{
    return AppStartup::exec(argc, argv);
}
