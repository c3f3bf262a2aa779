;assert 1 mov 0, 1
 dat 2 jmp }
