#include "app/private_files.h"

void keep_files_private() {}
