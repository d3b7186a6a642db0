// Filled in as the IKnobMultiControlText code lands.
