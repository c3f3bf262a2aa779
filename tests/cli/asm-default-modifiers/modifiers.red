;assert 1
 mov 0, 1
 mov #1, 2
 mov 1, #2
 add 1, 2
 add #1, 2
 slt 1, 2
 cmp 1, 2
 djn 1, #2
 jmp 3
 spl @2
 dat 7
 dat <7
 dat -1, 1
 jmz.ba >1, <2
