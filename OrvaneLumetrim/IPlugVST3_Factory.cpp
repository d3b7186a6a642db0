// Filled in as the IPlugVST3_Factory code lands.
