// Placeholder translation unit until the ipc layer lands.
