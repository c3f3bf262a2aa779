;assert 1
start   mov 0, 1
a
b:      jmp a, start
        jmp next
        djn b, #fin
next    dat CORESIZE-1
fin     end start
