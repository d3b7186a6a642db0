// Filled in as the IPlugAAX_Describe code lands.
