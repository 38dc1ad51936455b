namespace orlith {}
