#pragma once
// The platform's page setup offers margins and pages per sheet. The program does
// both itself (the options' margins measured from the paper's edges, 割り付け
// composing the sheets), so those controls of the platform would be ignored or,
// for pages per sheet on a queue, would reduce the sheets a second time. A PDF
// file is written by the program, so the options only a CUPS queue takes (its job
// options and driver settings) are left out while a file is chosen.

class QPrintDialog;
class QWidget;

// Hides the margins and the pages per sheet of the page setup controls under root;
// whether any was still shown.
bool HideProgramLayoutControls(QWidget* root);

// The same for every properties dialog the print dialog makes while it lives: it
// makes a new one whenever another printer is chosen.
void HideProgramLayoutControls(QPrintDialog& dialog);
