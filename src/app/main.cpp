#include "app/InstallerMain.h"

// Command-line arguments and the environment decide nothing: the bundle does.
int main() { return InstallerMain(); }
