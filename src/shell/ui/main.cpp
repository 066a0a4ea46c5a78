// Placeholder entry point; replaced by the window's entry.
int main() { return 0; }
