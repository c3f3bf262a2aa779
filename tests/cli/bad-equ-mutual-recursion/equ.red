;assert 1
a equ b
b equ a
c equ d + 1
d equ e * 2
e equ c
self equ self
 mov a, 0
 mov c, 1
 jmp self
