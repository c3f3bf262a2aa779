;name mixed
;assert 1
start mov 0, 1 jmp start


 dat 0, 0
end start