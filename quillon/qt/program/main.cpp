// "Quillon.EXE", the network-project editor.
#include "quillon_qt/quillon_program.h"

int main(int argc, char** argv) {
    return quillon_qt::RunQuillon(argc, argv);
}
