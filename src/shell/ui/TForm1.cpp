// The main window (placeholder).
