// Does nothing: every function here has an empty body.
void RegisterListBoxClass() {}
void RegisterComboBoxClass() {}
void RegisterToolTipClass() {}
void RegisterMenuClass() {}
void RegisterScrollBoxClass() {}
