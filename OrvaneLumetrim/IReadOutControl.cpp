// Filled in as the IReadOutControl code lands.
