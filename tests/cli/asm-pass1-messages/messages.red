;assert (1
a       equ b
b       equ a
        mov a, 0
z       dat 0, 0
z       dat 1, 1
        rof
        for 1/0
        dat 0
        rof
        equ 5
left    over
