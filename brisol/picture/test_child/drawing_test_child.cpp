// The drawing child alone, for the tests of brisol: the same role the one
// executable runs after "--drawing-sandbox", without the rest of it.
#include "brisol/picture/drawing_child_main.h"

int main(int argc, char** argv) { brisol::drawing_child_main(argc, argv); }
