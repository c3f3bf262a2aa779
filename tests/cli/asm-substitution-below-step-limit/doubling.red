a0 equ 1
a1 equ a0 a0
a2 equ a1 a1
a3 equ a2 a2
a4 equ a3 a3
a5 equ a4 a4
a6 equ a5 a5
a7 equ a6 a6
a8 equ a7 a7
a9 equ a8 a8
a10 equ a9 a9
a11 equ a10 a10
a12 equ a11 a11
a13 equ a12 a12
a14 equ a13 a13
a15 equ a14 a14
a16 equ a15 a15
a17 equ a16 a16
a18 equ a17 a17
a19 equ a18 a18
a20 equ a19 a19
 dat a20,0
