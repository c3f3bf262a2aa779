;assert 1
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
for 2
 dat 0, 0
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
rof
