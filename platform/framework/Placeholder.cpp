// Placeholder translation unit until the framework layer lands.
